/*
 * Fills selection records that belong to the caller; a call that returns VOS_ERR leaves its record
 * unchanged. Selected types add up until the record is reset, while a new mode replaces the one
 * before.
 */
#include "log/interface_selection.h"

#include "os/error.h"

namespace yrn {

uint32_t IF_InitSelectType(IF_SELECT_TYPE_S* selection) {
  if (!selection) return VOS_ERR;
  *selection = {};
  return VOS_OK;
}

uint32_t IF_ResetSelectType(IF_SELECT_TYPE_S* selection) { return IF_InitSelectType(selection); }

uint32_t IF_SelectType(IF_SELECT_TYPE_S* selection, uint32_t type_code) {
  // Codes 0 to 63 pass, which keeps the write inside the array.
  if (!selection || type_code >= kIfTypeCodes) return VOS_ERR;
  selection->aucSelected[type_code] = 1;
  return VOS_OK;
}

uint32_t IF_SetSelectMode(IF_SELECT_TYPE_S* selection, uint32_t mask) {
  if (!selection || mask == 0) return VOS_ERR;
  selection->ulMode = mask;
  return VOS_OK;
}

uint32_t IF_CopySelectType(IF_SELECT_TYPE_S* to, const IF_SELECT_TYPE_S* from) {
  if (!to || !from) return VOS_ERR;
  *to = *from;
  return VOS_OK;
}

}  // namespace yrn
