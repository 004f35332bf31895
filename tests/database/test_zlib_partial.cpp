// A "zlib" for the binder's tests that has compress2 but lacks uncompress.
extern "C" int compress2(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int) { return -2; }
