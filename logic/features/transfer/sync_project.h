#pragma once
// One unit of work of the transfer manager: a cloud project of the signed-in user, paired or not
// with a Silverstack project on this machine. The project's syncer, uploader and downloader take
// the project's id and name from it.

#include "features/projects/project.h"
#include "features/silverstack/silverstack_project.h"

#include <QString>

#include <cstddef>
#include <memory>

namespace kestrane::transfer
{

class SyncProject
{
public:
    // silverstackProject is null for a project that takes part in uploads and downloads only.
    explicit SyncProject(projects::Project kestraneProject,
        std::shared_ptr<const silverstack::SilverstackProjectBase> silverstackProject = nullptr);

    // The cloud project; always set.
    const projects::Project &KestraneProject() const { return m_kestraneProject; }
    // The paired Silverstack project, or null.
    const std::shared_ptr<const silverstack::SilverstackProjectBase> &silverstackProject() const
    {
        return m_silverstackProject;
    }

    // Both records equal (the Silverstack projects by value, or both absent).
    bool operator==(const SyncProject &other) const;
    // "SyncProject{KestraneProject: <name>, silverstackProject: <name or null>}"
    QString toString() const;

private:
    projects::Project m_kestraneProject;
    std::shared_ptr<const silverstack::SilverstackProjectBase> m_silverstackProject;
};

size_t qHash(const SyncProject &project, size_t seed = 0);

} // namespace kestrane::transfer
