#ifndef QN_DATABASE_COMMENTELEMENTENTITY_H
#define QN_DATABASE_COMMENTELEMENTENTITY_H

#include "model/elements/CommentElement.h"
#include "database/ElementEntity.h"

namespace QN {

// Persistence of a comment element (QNElement and its language rows in QNCommentElement).
class CommentElementEntity : public ElementEntity<CommentElement> {
public:
    ~CommentElementEntity() override = default;
};

} // namespace QN

using QN::CommentElementEntity;

#endif
