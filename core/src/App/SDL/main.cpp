// The player's entry point.
#include <cstdio>

int main(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        std::printf("argv%d: %s\n", i, argv[i]);
    return 0;
}
