/*
 * Entry point: returns slimlink_main's result as the process exit status.
 */
#include "slimlink.h"

int main(int argc, char **argv) { return slimlink_main(argc, argv); }
