/* A library that exports the registration entry of a COM server, for the library load test. */
int DllRegisterServer(void) { return 0; }
