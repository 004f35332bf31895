// Removed once the first record source lands.
