#include <cstdio>

int main() {
    std::fputs("pxtif: no commands yet\n", stderr);
    return 2;
}
