// Desk records exchanged with the reservation service, and the records the
// desk builds from them for its components.
import type { Id, MealPeriod, Restaurant } from '../core/types';

export type { Id, MealPeriod, Restaurant };

/** A local calendar date as YYYY-MM-DD. */
export type DateKey = string;

export interface TableCategory {
  id: Id;
  name: string;
}

export interface TableReservation {
  id?: Id | null;
  status?: number | null;
  partySize?: number | null;
  customerName?: string | null;
  customerPhone?: string | null;
  reservationTime?: string | null;
  notes?: string | null;
  createdBy?: { realName?: string | null } | null;
}

export interface DiningTable {
  id: Id;
  name: string;
  capacity?: number | null;
  category?: { id?: Id | null; name?: string | null } | null;
  /** The one reservation holding the table for the asked date and meal period. */
  reservations?: TableReservation | null;
  /** Only answered by the tree call. */
  isReserved?: boolean;
}

export interface CategoryWithTables {
  id: Id;
  name: string;
  children?: DiningTable[] | null;
  tables?: DiningTable[] | null;
}

export interface Reservation {
  id: Id;
  status: number;
  reservationTime?: string | null;
  customerName?: string | null;
  customerPhone?: string | null;
  notes?: string | null;
  partySize?: number | null;
  mealPeriodName?: string | null;
  /** The booking a reservation belongs to (one reservation per table); not every service sends it. */
  bookingGroupId?: Id | null;
  diningTable?: { name?: string | null; category?: { name?: string | null } | null } | null;
}

export interface DailyReservations {
  list?: Reservation[] | null;
}

export interface TableStatistics {
  reservedCount?: number | null;
  checkedInCount?: number | null;
  idleTableCount?: number | null;
  totalTableCount?: number | null;
}

export interface ReservationCreate {
  restaurantId: Id;
  tableId: Id | Id[];
  customerName: string;
  customerPhone: string;
  reservationDate: DateKey;
  reservationTime: string;
  mealPeriodId: Id;
  partySize: number;
  notes?: string;
  sendSms: boolean;
}

export interface ReservationUpdate {
  sendSms: boolean;
  notes: string;
  customerName?: string;
  customerPhone?: string;
  reservationTime?: string;
  partySize?: number;
}

export interface RestaurantSwitchResult {
  list?: Restaurant[] | null;
  defaultRestaurantId?: Id | null;
}

export interface MealOption {
  id: Id | null;
  label: string;
}

export type TableStatus = 'free' | 'booked' | 'seated' | 'completed';

/** What every table component shows of one dining table. */
export interface TableView {
  id: Id;
  code: string;
  capacity: number | null;
  area: string;
  categoryId: Id | null;
  status: TableStatus;
  statusText: string;
  people: number;
  guest: string;
  time: string;
  waiter: string;
  phone: string;
  remark: string;
  reservationId: Id | null;
}

/** One category with its tables, as the table overview receives it. */
export interface TableSection {
  id: Id;
  name: string;
  tables: TableView[];
  /** The tables could not be loaded: `tables` is empty because nothing is known, not because there are none. */
  failed?: boolean;
}

export type LayoutMode = 'all' | 'category';

export interface StatCard {
  key: 'booked' | 'seated' | 'empty';
  label: string;
  value: number | string;
  extra: string;
  tone: 'green' | 'gray';
}

export interface TimelineItem {
  id: Id | undefined;
  time: string;
  guest: string;
  code: string;
  people: string;
  status: number;
  statusText: string;
}

/** One table of a new reservation, as the booking dialog hands it over. */
export interface RequestedTable {
  id: Id | null | undefined;
  code: string;
  categoryName: string;
}

export interface ReservationRequest {
  tables: RequestedTable[];
  tableCodes: string[];
  dateKey: DateKey;
  meal: string;
  mealPeriodId: Id | null;
  guest: string;
  phone: string;
  people: number;
  time: string;
  remark: string;
  sms: boolean;
}

/** The detail dialog's edit form, as typed; `id` is the table's id. */
export interface ReservationEdit {
  id: Id;
  guest: string;
  people: number | null;
  time: string;
  phone: string;
  remark: string;
  sms: boolean;
}
