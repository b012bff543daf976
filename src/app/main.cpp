#include "app/startup.h"
#include "logger/logger.h"

// Ends through EndProcess, never by returning: static destructors must not run while
// worker threads are alive.
int main(int argc, char** argv) {
  quorvel::logger::EndProcess(quorvel::app::Main(argc, argv));
}
