// The MOD file information reader.
#pragma once

namespace quib {

struct State;

void ReadModInfo(State& s, int index, int& beyond, int count);

}  // namespace quib
