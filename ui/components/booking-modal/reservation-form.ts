// The booking dialog's form: what is entered for a new reservation, set afresh
// at each opening, and the request it becomes on submit.
import { ref } from 'vue';
import {
  canSubmitReservation,
  currentMinute,
  PARTY_DEFAULT,
  requestedTable,
  timeOfDay,
  type TableOption,
} from '../../desk/new-reservation';
import type { DateKey, Id, ReservationRequest } from '../../desk/types';

export interface FormStart {
  date: DateKey;
  mealId: Id | null;
}

export function createReservationForm(start: FormStart) {
  const guest = ref('');
  const phone = ref('');
  const people = ref<number | null>(PARTY_DEFAULT);
  /** Arrival time, to the minute, as a time stamp (the time picker's value). */
  const time = ref(currentMinute());
  const remark = ref('');
  const sms = ref(true);
  const date = ref(start.date);
  const mealId = ref(start.mealId);

  /** Every opening starts empty, with two guests, the SMS on and the time of opening. */
  function reset(next: FormStart): void {
    guest.value = '';
    phone.value = '';
    remark.value = '';
    people.value = PARTY_DEFAULT;
    sms.value = true;
    date.value = next.date;
    mealId.value = next.mealId;
    time.value = currentMinute();
  }

  const canSubmit = (tables: readonly TableOption[]) =>
    canSubmitReservation({ guest: guest.value, phone: phone.value, people: people.value, tables });

  /** Only called when canSubmit holds. */
  function request(tables: TableOption[], meal: string): ReservationRequest {
    return {
      tables: tables.map(requestedTable),
      tableCodes: tables.map((t) => t.code),
      dateKey: date.value,
      meal,
      mealPeriodId: mealId.value,
      guest: guest.value.trim(),
      phone: phone.value.trim(),
      people: people.value!,
      time: timeOfDay(new Date(time.value)),
      remark: remark.value.trim(),
      sms: sms.value,
    };
  }

  return { guest, phone, people, time, remark, sms, date, mealId, reset, canSubmit, request };
}
