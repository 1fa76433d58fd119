// Request bodies of the create and update calls, built from the dialogs' input.
import type { ReservationRequest, Id, ReservationCreate, ReservationEdit, ReservationUpdate } from './types';

/** One table goes as a single id, several as an array. */
export function createBody(restaurantId: Id, mealPeriodId: Id, tableIds: Id[], request: ReservationRequest): ReservationCreate {
  const body: ReservationCreate = {
    restaurantId,
    tableId: tableIds.length === 1 ? tableIds[0]! : tableIds,
    customerName: request.guest.trim(),
    customerPhone: request.phone.trim(),
    reservationDate: request.dateKey,
    reservationTime: request.time,
    mealPeriodId,
    partySize: request.people,
    sendSms: request.sms,
  };
  const notes = request.remark.trim();
  if (notes) body.notes = notes;
  return body;
}

/** Remarks are always sent (so they can be cleared); other fields only when given. */
export function updateBody(edit: ReservationEdit): ReservationUpdate {
  const body: ReservationUpdate = { sendSms: edit.sms, notes: edit.remark.trim() };
  const guest = edit.guest.trim();
  const phone = edit.phone.trim();
  const time = edit.time.trim();
  if (guest) body.customerName = guest;
  if (phone) body.customerPhone = phone;
  if (time) body.reservationTime = time;
  if (edit.people) body.partySize = edit.people;
  return body;
}
