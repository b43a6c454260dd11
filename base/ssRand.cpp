/*
 * Holds the one program-wide generator, built with seed 1 on first use.
 */
#include "base/ssRand.h"

ssRand& GlobalRand() {
    static ssRand generator;
    return generator;
}
