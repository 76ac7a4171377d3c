/*
 * Program entry: runs acyclic_main and exits with its status.
 */
#include "acyclic.h"

int main(int argc, char **argv) { return acyclic_main(argc, argv); }
