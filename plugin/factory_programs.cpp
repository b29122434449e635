#include "plugin/factory_programs.h"

namespace flm {

namespace {

// Each text is a whole preset document; only the first has a line feed
// after the prolog.
const char* const kFactoryProgramTexts[kFactoryProgramCount] = {
    // 0: Start Here
    "<?xml version=\"1.0\" ?>\n<FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"0.5\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0.00500002\" gainA=\"0.71\" boostA_enable=\"0\""
    " bassA=\"0.5\" midsA=\"0.5\" midsA_frequency=\"0.5\" trebleA=\"0.5\""
    " driveA=\"0.71\" clippingA=\"0.725\" compressorB_enable=\"0\""
    " compressorB_amount=\"1.11759e-08\" compressorB_attack=\"2.23517e-08\""
    " gainB=\"0.71\" boostB_enable=\"0\" bassB=\"0.5\" midsB=\"0.5\""
    " midsB_frequency=\"0.5\" trebleB=\"0.5\" driveB=\"0.705\" clippingB=\"0.72\""
    " mixAB=\"0.506173\" chorus_enable=\"0\" chorus_level=\"0\" chorus_speed=\"0.5\""
    " chorus_cutoff=\"0.5\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0.5\" reverb_damping=\"0.5\" eq_enable=\"1\" eq_band1=\"0.5\""
    " eq_band2=\"0.5\" eq_band3=\"0.5\" eq_band4=\"0.5\" eq_band5=\"0.5\""
    " eq_band6=\"0.5\" eq_band7=\"0.5\" eq_band8=\"0.5\" eq_band9=\"0.5\""
    " eq_band10=\"0.5\" eq_band11=\"0.5\" eq_band12=\"0.5\" eq_level=\"0.5\""
    " bright=\"1\" deep=\"1\" cabinet=\"0.25\" master_volume=\"0.661017\"></FLMProPreset>",
    // 1: Rich Tone
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"1\" invertB_enable=\"1\" crossover_frequency=\"0.335\""
    " channel_select=\"0.5\" compressorA_enable=\"1\" compressorA_amount=\"0.315\""
    " compressorA_attack=\"0.785\" gainA=\"0.71\" boostA_enable=\"0\" bassA=\"0.5\""
    " midsA=\"0.5\" midsA_frequency=\"0.5\" trebleA=\"0.72\" driveA=\"0.62\""
    " clippingA=\"0.9\" compressorB_enable=\"1\" compressorB_amount=\"0.795\""
    " compressorB_attack=\"0.37\" gainB=\"0.72\" boostB_enable=\"0\" bassB=\"0.5\""
    " midsB=\"0.5\" midsB_frequency=\"0.5\" trebleB=\"0.53\" driveB=\"0.59\""
    " clippingB=\"0.815\" mixAB=\"0.518519\" chorus_enable=\"0\""
    " chorus_level=\"0.275\" chorus_speed=\"0.5\" chorus_cutoff=\"0.5\""
    " reverb_enable=\"1\" reverb_level=\"0.56\" reverb_decay=\"0.29\""
    " reverb_damping=\"0.345\" eq_enable=\"0\" eq_band1=\"0.5\" eq_band2=\"0.5\""
    " eq_band3=\"0.5\" eq_band4=\"0.5\" eq_band5=\"0.5\" eq_band6=\"0.5\""
    " eq_band7=\"0.5\" eq_band8=\"0.5\" eq_band9=\"0.5\" eq_band10=\"0.5\""
    " eq_band11=\"0.5\" eq_band12=\"0.5\" eq_level=\"0.5\" bright=\"0.5\""
    " deep=\"0.5\" cabinet=\"1\" master_volume=\"0.5\"></FLMProPreset>",
    // 2: Big Classic Rig
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.35\" boostA_enable=\"0\" bassA=\"0.845\""
    " midsA=\"0.645\" midsA_frequency=\"0.36\" trebleA=\"0.87\" driveA=\"1\""
    " clippingA=\"0.3\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.35\" boostB_enable=\"0\" bassB=\"0.845\""
    " midsB=\"0.645\" midsB_frequency=\"0.36\" trebleB=\"0.87\" driveB=\"1\""
    " clippingB=\"0.3\" mixAB=\"0.5\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"0\" eq_band1=\"0.5\""
    " eq_band2=\"0.5375\" eq_band3=\"0.5375\" eq_band4=\"0.5139\" eq_band5=\"0.4583\""
    " eq_band6=\"0.4167\" eq_band7=\"0.4167\" eq_band8=\"0.4306\" eq_band9=\"0.5139\""
    " eq_band10=\"0.5375\" eq_band11=\"0.5125\" eq_band12=\"0.4875\""
    " eq_level=\"0.6944\" bright=\"1\" deep=\"1\" cabinet=\"1\""
    " master_volume=\"0.661017\"></FLMProPreset>",
    // 3: Warm Limiter
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.355\" boostA_enable=\"0\" bassA=\"0.79\""
    " midsA=\"0.645\" midsA_frequency=\"0.36\" trebleA=\"0.87\" driveA=\"1\""
    " clippingA=\"0.085\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.355\" boostB_enable=\"0\" bassB=\"0.79\""
    " midsB=\"0.645\" midsB_frequency=\"0.36\" trebleB=\"0.87\" driveB=\"1\""
    " clippingB=\"0.085\" mixAB=\"0.5\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.3875\""
    " eq_band2=\"0.45\" eq_band3=\"0.5139\" eq_band4=\"0.6111\" eq_band5=\"0.6389\""
    " eq_band6=\"0.4167\" eq_band7=\"0.4028\" eq_band8=\"0.3611\" eq_band9=\"0.25\""
    " eq_band10=\"0.2125\" eq_band11=\"0.1875\" eq_band12=\"0.15\""
    " eq_level=\"0.5972\" bright=\"0.995\" deep=\"1\" cabinet=\"0.25\""
    " master_volume=\"0.661017\"></FLMProPreset>",
    // 4: Deep Tube DI
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.315\" boostA_enable=\"0\" bassA=\"0.9\""
    " midsA=\"0.175\" midsA_frequency=\"0.545\" trebleA=\"0.69\" driveA=\"0.83\""
    " clippingA=\"0.665\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.315\" boostB_enable=\"0\" bassB=\"0.9\""
    " midsB=\"0.175\" midsB_frequency=\"0.545\" trebleB=\"0.69\" driveB=\"0.83\""
    " clippingB=\"0.665\" mixAB=\"0.5\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.6125\""
    " eq_band2=\"0.625\" eq_band3=\"0.5972\" eq_band4=\"0.5278\" eq_band5=\"0.4861\""
    " eq_band6=\"0.4722\" eq_band7=\"0.4583\" eq_band8=\"0.5278\" eq_band9=\"0.6389\""
    " eq_band10=\"0.6875\" eq_band11=\"0.6875\" eq_band12=\"0.6389\""
    " eq_level=\"0.4375\" bright=\"0\" deep=\"1\" cabinet=\"0.25\""
    " master_volume=\"0.491525\"></FLMProPreset>",
    // 5: Bass Korvane
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.405\" boostA_enable=\"0\" bassA=\"0.785\""
    " midsA=\"0.815\" midsA_frequency=\"0.55\" trebleA=\"0.84\" driveA=\"0.74\""
    " clippingA=\"0.43\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.405\" boostB_enable=\"0\" bassB=\"0.785\""
    " midsB=\"0.815\" midsB_frequency=\"0.55\" trebleB=\"0.84\" driveB=\"0.74\""
    " clippingB=\"0.43\" mixAB=\"0.506173\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.8125\""
    " eq_band2=\"0.875\" eq_band3=\"0.8625\" eq_band4=\"0.7375\" eq_band5=\"0.5417\""
    " eq_band6=\"0.375\" eq_band7=\"0.4167\" eq_band8=\"0.6806\" eq_band9=\"0.7083\""
    " eq_band10=\"0.7875\" eq_band11=\"0.7625\" eq_band12=\"0.7083\" eq_level=\"0\""
    " bright=\"1\" deep=\"1\" cabinet=\"0.75\" master_volume=\"0.355932\"></FLMProPreset>",
    // 6: Pillow Soft
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.21\" boostA_enable=\"0\" bassA=\"1\""
    " midsA=\"0.255\" midsA_frequency=\"0.795\" trebleA=\"0.795\" driveA=\"0.825\""
    " clippingA=\"0\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.21\" boostB_enable=\"0\" bassB=\"1\""
    " midsB=\"0.255\" midsB_frequency=\"0.795\" trebleB=\"0.795\" driveB=\"0.825\""
    " clippingB=\"0\" mixAB=\"0.5\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.6528\""
    " eq_band2=\"0.6528\" eq_band3=\"0.6528\" eq_band4=\"0.6667\" eq_band5=\"0.5417\""
    " eq_band6=\"0.3889\" eq_band7=\"0.3056\" eq_band8=\"0.1389\" eq_band9=\"0.0139\""
    " eq_band10=\"0\" eq_band11=\"0\" eq_band12=\"0\" eq_level=\"0.4375\""
    " bright=\"0\" deep=\"1\" cabinet=\"0.25\" master_volume=\"0.423729\"></FLMProPreset>",
    // 7: Deep Classical
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0.5\" invertB_enable=\"1\" crossover_frequency=\"0.185\""
    " channel_select=\"0.5\" compressorA_enable=\"1\" compressorA_amount=\"0.34\""
    " compressorA_attack=\"0.475\" gainA=\"0.195\" boostA_enable=\"0\""
    " bassA=\"0.455\" midsA=\"0.035\" midsA_frequency=\"0.18\" trebleA=\"0\""
    " driveA=\"0.73\" clippingA=\"0.755\" compressorB_enable=\"0.5\""
    " compressorB_amount=\"0.74\" compressorB_attack=\"0.785\" gainB=\"0.335\""
    " boostB_enable=\"0\" bassB=\"0\" midsB=\"0.96\" midsB_frequency=\"0.235\""
    " trebleB=\"0.295\" driveB=\"0.67\" clippingB=\"0.74\" mixAB=\"0.567901\""
    " chorus_enable=\"1\" chorus_level=\"0.535\" chorus_speed=\"0.315\""
    " chorus_cutoff=\"0.83\" reverb_enable=\"1\" reverb_level=\"0.995\""
    " reverb_decay=\"0.405\" reverb_damping=\"1\" eq_enable=\"1\" eq_band1=\"0.475\""
    " eq_band2=\"0.75\" eq_band3=\"0.9\" eq_band4=\"0.7625\" eq_band5=\"0.8\""
    " eq_band6=\"0.5375\" eq_band7=\"0.375\" eq_band8=\"0.2625\" eq_band9=\"0.25\""
    " eq_band10=\"0.1875\" eq_band11=\"0.2\" eq_band12=\"0.15\" eq_level=\"0.375\""
    " bright=\"0.255\" deep=\"0.75\" cabinet=\"1\" master_volume=\"0.677966\"></FLMProPreset>",
    // 8: Slap It
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.27\" boostA_enable=\"0\" bassA=\"0.79\""
    " midsA=\"0\" midsA_frequency=\"0.295\" trebleA=\"0.51\" driveA=\"1\""
    " clippingA=\"0.76\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.27\" boostB_enable=\"0\" bassB=\"0.79\""
    " midsB=\"0\" midsB_frequency=\"0.3\" trebleB=\"0.795\" driveB=\"1\""
    " clippingB=\"0.76\" mixAB=\"0.5\" chorus_enable=\"1\" chorus_level=\"0.21\""
    " chorus_speed=\"0.15\" chorus_cutoff=\"0.51\" reverb_enable=\"0\""
    " reverb_level=\"0\" reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\""
    " eq_band1=\"0.6806\" eq_band2=\"0.7125\" eq_band3=\"0.725\" eq_band4=\"0.6944\""
    " eq_band5=\"0.6111\" eq_band6=\"0.4\" eq_band7=\"0.4722\" eq_band8=\"0.6389\""
    " eq_band9=\"0.7361\" eq_band10=\"0.7625\" eq_band11=\"0.7625\""
    " eq_band12=\"0.7625\" eq_level=\"0.05\" bright=\"1\" deep=\"0.475\""
    " cabinet=\"0.25\" master_volume=\"0.711864\"></FLMProPreset>",
    // 9: Practice Amp
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.175\" boostA_enable=\"0\" bassA=\"0.925\""
    " midsA=\"0.605\" midsA_frequency=\"0.795\" trebleA=\"0.51\" driveA=\"1\""
    " clippingA=\"0.885\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.51\" boostB_enable=\"0\" bassB=\"0.925\""
    " midsB=\"0.605\" midsB_frequency=\"0.795\" trebleB=\"0.51\" driveB=\"0.65\""
    " clippingB=\"0.675\" mixAB=\"0.5\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.0833\""
    " eq_band2=\"0.1125\" eq_band3=\"0.225\" eq_band4=\"0.4583\" eq_band5=\"0.5972\""
    " eq_band6=\"0.8333\" eq_band7=\"0.7639\" eq_band8=\"0.8333\" eq_band9=\"0.8889\""
    " eq_band10=\"0.8889\" eq_band11=\"0.8625\" eq_band12=\"0.7875\""
    " eq_level=\"0.275\" bright=\"0\" deep=\"0.56\" cabinet=\"0.5\""
    " master_volume=\"0.40678\"></FLMProPreset>",
    // 10: Old Geezer
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"1\" invertB_enable=\"1\" crossover_frequency=\"0.205\""
    " channel_select=\"0.5\" compressorA_enable=\"0.5\" compressorA_amount=\"0.88\""
    " compressorA_attack=\"0.205\" gainA=\"0.26\" boostA_enable=\"0\" bassA=\"0.935\""
    " midsA=\"0.105\" midsA_frequency=\"0.12\" trebleA=\"0.18\" driveA=\"0.74\""
    " clippingA=\"0.36\" compressorB_enable=\"1\" compressorB_amount=\"0.59\""
    " compressorB_attack=\"0.395\" gainB=\"0.26\" boostB_enable=\"1\""
    " bassB=\"3.72529e-08\" midsB=\"1\" midsB_frequency=\"0.555\" trebleB=\"0.315\""
    " driveB=\"0.185\" clippingB=\"0.14\" mixAB=\"0.469136\" chorus_enable=\"0\""
    " chorus_level=\"0.5\" chorus_speed=\"0.54\" chorus_cutoff=\"0.535\""
    " reverb_enable=\"1\" reverb_level=\"0.285\" reverb_decay=\"0.165\""
    " reverb_damping=\"0.19\" eq_enable=\"1\" eq_band1=\"0.575\" eq_band2=\"0.65\""
    " eq_band3=\"0.7125\" eq_band4=\"0.7625\" eq_band5=\"0.6625\" eq_band6=\"0.6125\""
    " eq_band7=\"0.525\" eq_band8=\"0.5625\" eq_band9=\"0.4875\" eq_band10=\"0.475\""
    " eq_band11=\"0.35\" eq_band12=\"0.225\" eq_level=\"0.4875\" bright=\"0.44\""
    " deep=\"0.64\" cabinet=\"0.5\" master_volume=\"0.525424\"></FLMProPreset>",
    // 11: Honky 4x10
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"1\" invertB_enable=\"0\" crossover_frequency=\"0.275\""
    " channel_select=\"0.5\" compressorA_enable=\"0.5\" compressorA_amount=\"1\""
    " compressorA_attack=\"0.205\" gainA=\"0.265\" boostA_enable=\"0\" bassA=\"1\""
    " midsA=\"0.00500002\" midsA_frequency=\"0.18\" trebleA=\"1.11759e-08\""
    " driveA=\"0.43\" clippingA=\"0.36\" compressorB_enable=\"1\""
    " compressorB_amount=\"0.705\" compressorB_attack=\"0.785\" gainB=\"0.335\""
    " boostB_enable=\"1\" bassB=\"3.72529e-08\" midsB=\"1\" midsB_frequency=\"0.535\""
    " trebleB=\"0.275\" driveB=\"0.15\" clippingB=\"0.415\" mixAB=\"0.481481\""
    " chorus_enable=\"0\" chorus_level=\"0.525\" chorus_speed=\"0.53\""
    " chorus_cutoff=\"0.375\" reverb_enable=\"1\" reverb_level=\"0.4\""
    " reverb_decay=\"0.235\" reverb_damping=\"0.19\" eq_enable=\"1\" eq_band1=\"0.7\""
    " eq_band2=\"0.7625\" eq_band3=\"0.875\" eq_band4=\"0.7\" eq_band5=\"0.6\""
    " eq_band6=\"0.7375\" eq_band7=\"0.6625\" eq_band8=\"0.6125\" eq_band9=\"0.55\""
    " eq_band10=\"0.75\" eq_band11=\"0.5625\" eq_band12=\"0.4125\" eq_level=\"0.325\""
    " bright=\"0.485\" deep=\"0.695\" cabinet=\"0.75\" master_volume=\"0.322034\"></FLMProPreset>",
    // 12: Bass Cavern
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.535\""
    " channel_select=\"1\" compressorA_enable=\"1\" compressorA_amount=\"0.3\""
    " compressorA_attack=\"0.72\" gainA=\"0.535\" boostA_enable=\"0\" bassA=\"0.935\""
    " midsA=\"1\" midsA_frequency=\"0.555\" trebleA=\"0.51\" driveA=\"0.495\""
    " clippingA=\"0.61\" compressorB_enable=\"0\" compressorB_amount=\"0.42\""
    " compressorB_attack=\"2.23517e-08\" gainB=\"1\" boostB_enable=\"0\""
    " bassB=\"0.5\" midsB=\"0.5\" midsB_frequency=\"0.5\" trebleB=\"0.51\""
    " driveB=\"0.705\" clippingB=\"0\" mixAB=\"0.506173\" chorus_enable=\"0\""
    " chorus_level=\"0.31\" chorus_speed=\"0.37\" chorus_cutoff=\"0.195\""
    " reverb_enable=\"1\" reverb_level=\"1\" reverb_decay=\"0.885\""
    " reverb_damping=\"0.27\" eq_enable=\"0\" eq_band1=\"0.5\" eq_band2=\"0.5\""
    " eq_band3=\"0.5\" eq_band4=\"0.5\" eq_band5=\"0.5\" eq_band6=\"0.5\""
    " eq_band7=\"0.5\" eq_band8=\"0.6375\" eq_band9=\"0.7\" eq_band10=\"0.6625\""
    " eq_band11=\"0.575\" eq_band12=\"0.5125\" eq_level=\"0.5\" bright=\"1\""
    " deep=\"1\" cabinet=\"1\" master_volume=\"0.508475\"></FLMProPreset>",
    // 13: Harmonic Heaven
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"1\" invertB_enable=\"1\" crossover_frequency=\"0.61\""
    " channel_select=\"0.5\" compressorA_enable=\"0.5\" compressorA_amount=\"0.735\""
    " compressorA_attack=\"0.62\" gainA=\"0.315\" boostA_enable=\"0\" bassA=\"0.82\""
    " midsA=\"0.16\" midsA_frequency=\"0.335\" trebleA=\"0.18\" driveA=\"0.75\""
    " clippingA=\"0.22\" compressorB_enable=\"1\" compressorB_amount=\"0.605\""
    " compressorB_attack=\"0.805\" gainB=\"0.585\" boostB_enable=\"0\" bassB=\"0.79\""
    " midsB=\"0.875\" midsB_frequency=\"0.53\" trebleB=\"0.66\" driveB=\"0.59\""
    " clippingB=\"0.63\" mixAB=\"0.506173\" chorus_enable=\"1\" chorus_level=\"0.29\""
    " chorus_speed=\"0.18\" chorus_cutoff=\"0.51\" reverb_enable=\"1\""
    " reverb_level=\"0.685\" reverb_decay=\"0.695\" reverb_damping=\"0.365\""
    " eq_enable=\"1\" eq_band1=\"0.4875\" eq_band2=\"0.6625\" eq_band3=\"0.6125\""
    " eq_band4=\"0.6125\" eq_band5=\"0.75\" eq_band6=\"0.6\" eq_band7=\"0.725\""
    " eq_band8=\"0.6\" eq_band9=\"0.575\" eq_band10=\"0.6125\" eq_band11=\"0.5875\""
    " eq_band12=\"0.625\" eq_level=\"0.5\" bright=\"0.5\" deep=\"0.66\""
    " cabinet=\"0.75\" master_volume=\"0.305085\"></FLMProPreset>",
    // 14: Harmonic Hell
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"1\" invertB_enable=\"0\" crossover_frequency=\"0.335\""
    " channel_select=\"0.5\" compressorA_enable=\"0.5\" compressorA_amount=\"0.8\""
    " compressorA_attack=\"0.62\" gainA=\"0.315\" boostA_enable=\"0\" bassA=\"0.82\""
    " midsA=\"0.255\" midsA_frequency=\"0.16\" trebleA=\"0.18\" driveA=\"0.75\""
    " clippingA=\"0.22\" compressorB_enable=\"1\" compressorB_amount=\"0.79\""
    " compressorB_attack=\"0.805\" gainB=\"0.385\" boostB_enable=\"1\" bassB=\"0.79\""
    " midsB=\"0.835\" midsB_frequency=\"0.525\" trebleB=\"0.725\" driveB=\"0.59\""
    " clippingB=\"0.63\" mixAB=\"0.530864\" chorus_enable=\"1\""
    " chorus_level=\"0.495\" chorus_speed=\"0.335\" chorus_cutoff=\"0.32\""
    " reverb_enable=\"0\" reverb_level=\"0.57\" reverb_decay=\"0.625\""
    " reverb_damping=\"0.13\" eq_enable=\"1\" eq_band1=\"0.4875\" eq_band2=\"0.6625\""
    " eq_band3=\"0.5\" eq_band4=\"0.55\" eq_band5=\"0.75\" eq_band6=\"0.55\""
    " eq_band7=\"0.575\" eq_band8=\"0.5875\" eq_band9=\"0.6375\" eq_band10=\"0.55\""
    " eq_band11=\"0.5125\" eq_band12=\"0.475\" eq_level=\"0.3\" bright=\"0.5\""
    " deep=\"0.63\" cabinet=\"1\" master_volume=\"0.457627\"></FLMProPreset>",
    // 15: Growl n'Snarl
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.745\" boostA_enable=\"1\" bassA=\"0.345\""
    " midsA=\"1\" midsA_frequency=\"0.65\" trebleA=\"0.24\" driveA=\"0.34\""
    " clippingA=\"0.135\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.745\" boostB_enable=\"1\" bassB=\"0.345\""
    " midsB=\"1\" midsB_frequency=\"0.65\" trebleB=\"0.24\" driveB=\"0.34\""
    " clippingB=\"0.135\" mixAB=\"0.5\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.8\""
    " eq_band2=\"0.875\" eq_band3=\"0.9\" eq_band4=\"0.7639\" eq_band5=\"0.4167\""
    " eq_band6=\"0.3472\" eq_band7=\"0.5278\" eq_band8=\"0.5417\" eq_band9=\"0.7222\""
    " eq_band10=\"0.775\" eq_band11=\"0.7625\" eq_band12=\"0.7222\""
    " eq_level=\"0.5125\" bright=\"0\" deep=\"0\" cabinet=\"0.5\""
    " master_volume=\"0.661017\"></FLMProPreset>",
    // 16: Crunchy Bass
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"0.85\" boostA_enable=\"0\" bassA=\"0.515\""
    " midsA=\"0.495\" midsA_frequency=\"0.745\" trebleA=\"0.87\" driveA=\"1\""
    " clippingA=\"0.655\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"0.85\" boostB_enable=\"0\" bassB=\"0.515\""
    " midsB=\"0.495\" midsB_frequency=\"0.745\" trebleB=\"0.87\" driveB=\"1\""
    " clippingB=\"0.655\" mixAB=\"0.5\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.5375\""
    " eq_band2=\"0.6125\" eq_band3=\"0.6625\" eq_band4=\"0.7083\" eq_band5=\"0.4375\""
    " eq_band6=\"0.3125\" eq_band7=\"0.4375\" eq_band8=\"0.5972\" eq_band9=\"0.6667\""
    " eq_band10=\"0.7125\" eq_band11=\"0.7\" eq_band12=\"0.625\" eq_level=\"0.1528\""
    " bright=\"1\" deep=\"1\" cabinet=\"0.75\" master_volume=\"0.661017\"></FLMProPreset>",
    // 17: XYZ
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0.5\" invertB_enable=\"1\" crossover_frequency=\"0.24\""
    " channel_select=\"0.5\" compressorA_enable=\"1\" compressorA_amount=\"0.215\""
    " compressorA_attack=\"0.645\" gainA=\"0.17\" boostA_enable=\"0\" bassA=\"0.73\""
    " midsA=\"0.055\" midsA_frequency=\"0.245\" trebleA=\"0\" driveA=\"0.96\""
    " clippingA=\"0.32\" compressorB_enable=\"0.5\" compressorB_amount=\"0.74\""
    " compressorB_attack=\"0.785\" gainB=\"0.57\" boostB_enable=\"0\" bassB=\"0\""
    " midsB=\"0.405\" midsB_frequency=\"0.275\" trebleB=\"0.66\" driveB=\"0.88\""
    " clippingB=\"0.74\" mixAB=\"0.851852\" chorus_enable=\"1\""
    " chorus_level=\"0.725\" chorus_speed=\"0.13\" chorus_cutoff=\"0.83\""
    " reverb_enable=\"1\" reverb_level=\"0.57\" reverb_decay=\"0.78\""
    " reverb_damping=\"0.8\" eq_enable=\"1\" eq_band1=\"0.5\" eq_band2=\"0.6375\""
    " eq_band3=\"0.6125\" eq_band4=\"0.325\" eq_band5=\"0.525\" eq_band6=\"0.6375\""
    " eq_band7=\"0.5375\" eq_band8=\"0.6\" eq_band9=\"0.625\" eq_band10=\"0.525\""
    " eq_band11=\"0.55\" eq_band12=\"0.5375\" eq_level=\"0.7375\" bright=\"0.525\""
    " deep=\"0.82\" cabinet=\"1\" master_volume=\"0.79661\"></FLMProPreset>",
    // 18: Bass Of Spades
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"1\" invertB_enable=\"0\" crossover_frequency=\"0.335\""
    " channel_select=\"0.5\" compressorA_enable=\"0.5\" compressorA_amount=\"0.845\""
    " compressorA_attack=\"0.2\" gainA=\"0.205\" boostA_enable=\"0\" bassA=\"0.88\""
    " midsA=\"0.095\" midsA_frequency=\"0.335\" trebleA=\"0\" driveA=\"0.87\""
    " clippingA=\"0.095\" compressorB_enable=\"1\" compressorB_amount=\"0.93\""
    " compressorB_attack=\"0.805\" gainB=\"0.825\" boostB_enable=\"1\" bassB=\"0.21\""
    " midsB=\"0.775\" midsB_frequency=\"0.635\" trebleB=\"0.62\" driveB=\"0.59\""
    " clippingB=\"0.63\" mixAB=\"0.691358\" chorus_enable=\"1\""
    " chorus_level=\"0.445\" chorus_speed=\"0.26\" chorus_cutoff=\"0.4\""
    " reverb_enable=\"1\" reverb_level=\"0.795\" reverb_decay=\"1\""
    " reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.4875\" eq_band2=\"0.6625\""
    " eq_band3=\"0.5\" eq_band4=\"0.55\" eq_band5=\"0.7125\" eq_band6=\"0.5125\""
    " eq_band7=\"0.4125\" eq_band8=\"0.325\" eq_band9=\"0.4\" eq_band10=\"0.5625\""
    " eq_band11=\"0.5125\" eq_band12=\"0.5375\" eq_level=\"0.5\" bright=\"0.86\""
    " deep=\"0.755\" cabinet=\"1\" master_volume=\"0.474576\"></FLMProPreset>",
    // 19: Anesthesia
    "<?xml version=\"1.0\" ?><FLMProPreset"
    " mode=\"0\" invertB_enable=\"0\" crossover_frequency=\"0.5\""
    " channel_select=\"1\" compressorA_enable=\"0\" compressorA_amount=\"0\""
    " compressorA_attack=\"0\" gainA=\"1\" boostA_enable=\"1\" bassA=\"0.515\""
    " midsA=\"0.285\" midsA_frequency=\"0.33\" trebleA=\"0.805\" driveA=\"1\""
    " clippingA=\"1\" compressorB_enable=\"0\" compressorB_amount=\"0\""
    " compressorB_attack=\"0\" gainB=\"1\" boostB_enable=\"1\" bassB=\"0.515\""
    " midsB=\"0.285\" midsB_frequency=\"0.33\" trebleB=\"0.805\" driveB=\"1\""
    " clippingB=\"1\" mixAB=\"0.5\" chorus_enable=\"0\" chorus_level=\"0\""
    " chorus_speed=\"0\" chorus_cutoff=\"0\" reverb_enable=\"0\" reverb_level=\"0\""
    " reverb_decay=\"0\" reverb_damping=\"0\" eq_enable=\"1\" eq_band1=\"0.4\""
    " eq_band2=\"0.5875\" eq_band3=\"0.5625\" eq_band4=\"0.4583\" eq_band5=\"0.375\""
    " eq_band6=\"0.0556\" eq_band7=\"0.3611\" eq_band8=\"0.5972\" eq_band9=\"0.6667\""
    " eq_band10=\"0.6875\" eq_band11=\"0.7\" eq_band12=\"0.6375\" eq_level=\"0.2639\""
    " bright=\"1\" deep=\"1\" cabinet=\"0.5\" master_volume=\"0.661017\"></FLMProPreset>",
};

const char* const kFactoryProgramNames[kFactoryProgramCount] = {
    "Start Here",     "Rich Tone",       "Big Classic Rig",
    "Warm Limiter",   "Deep Tube DI",    "Bass Korvane",
    "Pillow Soft",    "Deep Classical",  "Slap It",
    "Practice Amp",   "Old Geezer",      "Honky 4x10",
    "Bass Cavern",    "Harmonic Heaven", "Harmonic Hell",
    "Growl n'Snarl",  "Crunchy Bass",    "XYZ",
    "Bass Of Spades", "Anesthesia",
};

}  // namespace

const char* factoryProgramText(int program) {
    if (program < 0 || program >= kFactoryProgramCount) {
        return nullptr;
    }
    return kFactoryProgramTexts[program];
}

const char* factoryProgramName(int program) {
    if (program < 0 || program >= kFactoryProgramCount) {
        return nullptr;
    }
    return kFactoryProgramNames[program];
}

}  // namespace flm
