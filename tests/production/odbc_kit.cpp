// The factory tests' store and ERP kits, built into the production tests as well.
#include "tests/factorydb/store_kit.cpp"
#include "tests/factorydb/erp_kit.cpp"
