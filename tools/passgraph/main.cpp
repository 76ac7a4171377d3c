/*
 * Entry point: returns passgraph_main's result as the process exit status.
 */
#include "passgraph.h"

int main(int argc, char **argv) { return passgraph_main(argc, argv); }
