// Placeholder; the hosts come next.
