// The program's string table: the texts the program loads by number.
#pragma once

namespace quorbit::resources {

// The text of string resource `id`, or nullptr when the table has none.
const char* LoadStringResource(int id);

} // namespace quorbit::resources
