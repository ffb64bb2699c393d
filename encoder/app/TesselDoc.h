// The program's document: it holds nothing, is never saved or loaded, and lives from start-up to exit.
#pragma once

class CTesselDoc {
public:
    bool OnNewDocument() { return true; }
    // Stores and loads nothing either way.
    void Serialize(bool /*storing*/) {}
};
