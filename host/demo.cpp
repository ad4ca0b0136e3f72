#include <cstdio>

int main() {
    std::puts("Tovo4_RD_Halvard: nothing to demonstrate yet");
    return 0;
}
