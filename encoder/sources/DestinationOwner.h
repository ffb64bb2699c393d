// The encoding view as its destination file sees it: the form's description and chosen codec and whether
// the program runs in batch mode. The view hands it to the files it makes; another owner (the event view) is
// not one, so a file it opened is never prepared as a destination.
#pragma once

#include <string>

#include "plat/types.h"
#include "sources/AudioFileOwner.h"

class CAudioFile;
class CCodecDll;

// Title, author, copyright and the two header flags, as the form holds them.
struct CDescription {
    std::string title;
    std::string author;
    std::string copyright;
    plat::BOOL selectiveRecord = plat::FALSE;
    plat::BOOL velluto = plat::TRUE;
};

class CDestinationOwner : public CAudioFileOwner {
public:
    virtual CDescription GetDescription() const = 0;
    // The file's description into the form.
    virtual void CopyDescriptionFrom(CAudioFile* file) = 0;
    // The codec plug-in chosen in the form, or null.
    virtual CCodecDll* GetChosenCodec() const = 0;
    // Batch mode uses an existing destination without asking.
    virtual plat::BOOL IsBatchMode() const = 0;

protected:
    ~CDestinationOwner() = default;
};
