// velkor: multiple-linear-regression model search over a QSAR data set.
#include "driver.h"

int main(int argc, char** argv) { return velkor::run_velkor(argc, argv); }
