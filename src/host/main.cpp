// Placeholder launcher until the hosts are written.
int main() { return 0; }
