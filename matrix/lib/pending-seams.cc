// Stand-ins for pieces of the library that are still being written, so that
// the library links in the meantime. Whoever lands the real piece deletes its
// stand-in here.
