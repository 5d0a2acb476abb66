#pragma once
// Plays the job's material simulation: cuts its visible toolpaths into the simulated material a
// few moves at a time, in order, so that the 3D view shows the material being cut.  The play
// controls call Advance from their timer; how many moves a call cuts is their speed.
#include <memory>
#include <vector>

class TolvaneSimulation;
class mcMaterialBlock;
class mcSimulationPostProcessor;
class mcToolpath;
class mcToolpathManager;
class mcToolpathOutputState;

class TolvaneSimulationPlayer {
public:
    // Starts from the simulation's material as it is (uncut, as the document makes it for
    // playing); the toolpaths are the visible ones of `toolpaths`, placed over `block`.  All must
    // outlive the player, and the toolpaths must keep their moves while it plays.
    TolvaneSimulationPlayer(TolvaneSimulation& simulation, const mcToolpathManager& toolpaths,
                            const mcMaterialBlock& block);
    ~TolvaneSimulationPlayer();
    TolvaneSimulationPlayer(const TolvaneSimulationPlayer&) = delete;
    TolvaneSimulationPlayer& operator=(const TolvaneSimulationPlayer&) = delete;

    // Cuts about `moves` more moves (at least one; an arc's pieces go together) and asks for a
    // redraw; false once every toolpath is cut.
    bool Advance(int moves);
    bool AtEnd() const { return !m_output && m_next >= m_toolpaths.size(); }
    // Moves cut so far (retracts not counted).
    int MovesCut() const { return m_movesCut; }

private:
    // Begins the next toolpath that can be cut; false when none is left.
    bool StartNext();
    void FinishCurrent();

    TolvaneSimulation& m_simulation;
    const mcMaterialBlock& m_block;
    std::vector<mcToolpath*> m_toolpaths;
    size_t m_next = 0;
    // The toolpath being cut: a clamped copy for one carrying a lowest simulated Z.
    std::unique_ptr<mcToolpath> m_clamped;
    mcToolpath* m_current = nullptr;
    std::unique_ptr<mcSimulationPostProcessor> m_output;
    std::unique_ptr<mcToolpathOutputState> m_state;
    int m_movesCut = 0;
};
