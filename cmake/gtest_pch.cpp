// Builds the precompiled GoogleTest headers that the test executables share.
