/*
 * Loads the vault's blobs from one file and queues them to be written back whole.
 */
#include "wendle_core/store.hpp"

#include "wendle_core/later.hpp"
#include "wendle_core/vault/files.hpp"

namespace wendle_core::store {

using wendle_fs::VPath;

Store Store::load_in(wendle_fs::Fs const& fs)
{
    // A save queued earlier may not have reached the file yet; reading before it does would bring
    // back the old blobs.
    later::wait();
    Store store;
    auto bytes = fs.read(*VPath::exact(FILE_PATH));
    if (bytes)
        store.m_blobs = wendle_idx::blobs::Blobs::parse(
            wendle_idx::bytes::View(reinterpret_cast<uint8_t const*>(bytes->data()), bytes->size()));
    return store;
}

void Store::save_in(std::shared_ptr<wendle_fs::Fs> fs) const
{
    auto bytes = m_blobs.to_bytes();
    vault::write_own_later_in(std::move(fs), *VPath::exact(FILE_PATH), std::string(bytes.begin(), bytes.end()));
}

} // namespace wendle_core::store
