// The entry point of the executables that link one library alone: they are
// never run, they only have to link.
int main() { return 0; }
