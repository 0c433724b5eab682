/*
 * Passes the arguments to VimoApp::main and returns its exit code.
 */
#include "VimoApp.h"

int main(int argc, char** argv) {
    return vimo::VimoApp::main(argc, argv);
}
