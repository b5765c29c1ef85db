#include "projects/zip.h"

#include "moc_zip.cpp"
