/*
 * Entry point: returns prune_main's result as the process exit status.
 */
#include "prune.h"

int main(int argc, char **argv) { return prune_main(argc, argv); }
