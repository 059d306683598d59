/*
 * Passes the command line to start_app, whose return value becomes the exit status.
 */
#include "desktop/app.h"

int main(int argc, char** argv) { return tb::desktop::start_app(argc, argv); }
