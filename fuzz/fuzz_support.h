#pragma once
// What the fuzz targets share: a private data folder that every input starts
// from afresh, and writing an input into one of its files.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz_support {

// Empties the store's private data folder (made on the first call) and
// points the store at it.
void fresh_store();
// Writes `bytes` as the data file `name` of the store.
void write_data_file(const char* name, const QByteArray& bytes);
QByteArray bytes_of(const uint8_t* data, size_t size);

} // namespace fuzz_support
