#include "model/order.h"

#include <array>
#include <string>

#include "model/model.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

// Renumbers a slot value -(m+1) / +(m+1) from file index m to its position.
int16_t slotByPosition(Model& model, int16_t v) {
    if (v == 0) return 0;
    const int m = (v < 0 ? -v : v) - 1;
    const int p = metabolitePosition(model, m) + 1;
    return static_cast<int16_t>(v < 0 ? -p : p);
}

}  // namespace

int metabolitePosition(const Model& model, int m) {
    for (int p = 0; p < model.nmetab; ++p)
        if (model.metorder[Idx(p)] == m) return p;
    return m;
}

// Steps: copy the file-order tables; write each back at the position of the
// metabolite or step that stands there (stoi and modif by both orders);
// rebuild stoi_an from the reordered stoi.
void applyAnalysedOrder(Model& model, int filesteps) {
    const int nm = model.nmetab;
    const auto metname = model.metname;
    const auto stoi = model.stoi;
    const auto stepname = model.stepname;
    const auto kinetype = model.kinetype;
    const auto stepflag = model.stepflag;
    const auto pending = model.udf_pending;
    const auto loopmat = model.loopmat;
    const auto modif = model.modif;

    for (int p = 0; p < nm; ++p) {
        const Idx m = Idx(model.metorder[Idx(p)]);
        model.metname[Idx(p)] = metname[m];
        for (int j = 0; j < filesteps; ++j) model.stoi[Idx(p)][Idx(j)] = stoi[m][Idx(model.steporder[Idx(j)])];
    }
    for (int j = 0; j < filesteps; ++j) {
        const Idx s = Idx(model.steporder[Idx(j)]);
        model.stepname[Idx(j)] = stepname[s];
        model.kinetype[Idx(j)] = kinetype[s];
        model.stepflag[Idx(j)] = stepflag[s];
        model.udf_pending[Idx(j)] = pending[s];
        for (int slot = 0; slot < MAXSLOT; ++slot)
            model.loopmat[Idx(j)][Idx(slot)] = slotByPosition(model, loopmat[s][Idx(slot)]);
        for (int p = 0; p < nm; ++p) model.modif[Idx(j)][Idx(p)] = modif[s][Idx(model.metorder[Idx(p)])];
    }
    for (int p = 0; p < nm; ++p)
        for (int j = 0; j < filesteps; ++j) model.stoi_an[Idx(p)][Idx(j)] = model.stoi[Idx(p)][Idx(j)];
}

}  // namespace enzolt
