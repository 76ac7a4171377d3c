/*
 * Program entry point: passes the arguments unchanged to unflatten_main and returns its exit
 * status.
 */
#include "unflatten.h"

int main(int argc, char **argv) { return unflatten_main(argc, argv); }
