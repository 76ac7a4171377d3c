/*
 * Entry point: returns dot_main's result as the process exit status.
 */
#include "dot.h"

int main(int argc, char **argv) { return dot_main(argc, argv); }
