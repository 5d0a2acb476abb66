#pragma once
// While a form edits the material: the open job's block and the origin shown in the 3D view;
// Restore (or the destructor) hides again what was hidden before.

class TolvaneMaterialDisplay {
public:
    TolvaneMaterialDisplay();
    ~TolvaneMaterialDisplay() { Restore(); }
    TolvaneMaterialDisplay(const TolvaneMaterialDisplay&) = delete;
    TolvaneMaterialDisplay& operator=(const TolvaneMaterialDisplay&) = delete;
    void Restore();

private:
    bool m_blockWasHidden = false;
    bool m_originWasHidden = false;
    bool m_restored = false;
};
