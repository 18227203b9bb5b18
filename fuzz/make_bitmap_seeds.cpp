// Writes the bitmap fuzzer's seed files into the folder it is given, one file per seed.
#include <stdio.h>

#include <string>

#include "bitmap_seeds.h"
#include "bmp_writer.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_bitmap_seeds FOLDER\n");
        return 2;
    }
    for (const bitmap_seed& seed : bitmap_seeds()) {
        std::string path = std::string(argv[1]) + "/" + seed.name + ".bmp";
        if (!write_file(path, seed.bytes)) {
            perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
