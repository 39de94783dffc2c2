/*
 * Turns a folder walk or a fixed list of candidates into a CandidateSource: each call yields the
 * next candidate, and nothing once all are given. Both keep their state behind shared pointers, so
 * every copy of the returned function advances one shared position.
 */
#include "Pipeline.h"

namespace vantorix {

CandidateSource treeWalkSource(const QString& folderText) {
    auto walk = std::make_shared<TreeWalk>(folderText);
    return [walk] { return walk->next(); };
}

CandidateSource listSource(std::vector<Candidate> candidates) {
    auto list = std::make_shared<std::vector<Candidate>>(std::move(candidates));
    auto position = std::make_shared<std::size_t>(0);
    return [list, position]() -> std::optional<Candidate> {
        if (*position >= list->size())
            return std::nullopt;
        return (*list)[(*position)++];
    };
}

} // namespace vantorix
