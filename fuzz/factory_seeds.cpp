// Writes the factory program documents into a folder, as fuzzing seeds.
#include <cstdio>
#include <string>

#include "plugin/factory_programs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (int p = 0; p < flm::kFactoryProgramCount; ++p) {
        const std::string path = std::string(argv[1]) + "/factory" + std::to_string(p) + ".xml";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        std::fputs(flm::factoryProgramText(p), file);
        std::fclose(file);
    }
    return 0;
}
