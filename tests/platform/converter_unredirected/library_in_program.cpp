// Stands in for a program linked with the converter library whole rather than with its shared
// object: the entry that gives the library's version is the program's own, so the library seems to
// lie in the program. Its references to malloc and the rest cannot be told from the program's then,
// and are left as they are; the converters still work, through the shared object, unprotected.
extern "C" const char* soxr_version() { return "libsoxr, linked into this program"; }
