/*
 * Writes a file's new contents through a StagedFile and commits them.
 */
#include "platform/AtomicFile.h"

#include "platform/StagedFile.h"

namespace patchwell {

FileWriteResult replaceFileContents(const std::filesystem::path& target, std::string_view bytes)
{
    FileWriteResult result;
    const std::unique_ptr<StagedFile> file = StagedFile::Create(target, result.reason);
    if (file) {
        result = file->Write(bytes);
        // Commits only after a full write; otherwise the write's failure is returned.
        if (result)
            result = file->Commit();
    }
    return result;
}

} // namespace patchwell
