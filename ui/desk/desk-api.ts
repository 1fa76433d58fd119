// The desk's calls to the reservation service, one typed function each.
import { http, type RequestOptions } from '../core/http';
import type {
  CategoryWithTables,
  DailyReservations,
  DateKey,
  DiningTable,
  Id,
  Reservation,
  ReservationCreate,
  ReservationUpdate,
  RestaurantSwitchResult,
  TableCategory,
  TableStatistics,
} from './types';

/** Caller options on top of a call's own: in practice an abort signal. */
export type CallOptions = Pick<RequestOptions, 'signal'>;

export interface DayQuery {
  restaurantId: Id;
  date: DateKey;
}

export interface ContextQuery extends DayQuery {
  mealPeriodId: Id;
}

export interface CategoryQuery extends ContextQuery {
  categoryId: Id;
}

const seg = (id: Id) => encodeURIComponent(String(id));
const silentGet = <T>(path: string, params: object, options?: CallOptions) =>
  http.get<T>(path, { ...options, silent: true, params: { ...params } });

export const setDefaultRestaurant = (restaurantId: Id) =>
  http.put<RestaurantSwitchResult>(`/desktop/restaurants/${seg(restaurantId)}/default`);

export const createReservation = (body: ReservationCreate) => http.post<unknown>('/desktop/reservations', body);

export const updateReservation = (reservationId: Id, body: ReservationUpdate) =>
  http.put<unknown>(`/desktop/reservations/${seg(reservationId)}`, body);

export const cancelReservation = (reservationId: Id) =>
  http.put<unknown>(`/desktop/reservations/${seg(reservationId)}/cancel`);

export const checkInReservation = (reservationId: Id) =>
  http.put<unknown>(`/desktop/reservations/${seg(reservationId)}/check-in`);

export const completeReservation = (reservationId: Id) =>
  http.put<unknown>(`/desktop/reservations/${seg(reservationId)}/complete`);

export const getDailyReservations = (query: DayQuery, options?: CallOptions) =>
  silentGet<DailyReservations | null>('/desktop/reservations/daily', query, options);

/** The day's reservations in the service's order; an answer without a list gives none. */
export async function getDayReservationList(query: DayQuery, options?: CallOptions): Promise<Reservation[]> {
  const list = (await getDailyReservations(query, options))?.list;
  return Array.isArray(list) ? list : [];
}

/** Not silent unless asked: a background retry need not repeat the failure's toast. */
export const getTableCategories = (restaurantId: Id, { silent = false }: { silent?: boolean } = {}) =>
  http.get<TableCategory[] | null>('/desktop/dining-tables/categories', { silent, params: { restaurantId } });

export const getCategoriesWithTables = (query: ContextQuery, options?: CallOptions) =>
  silentGet<CategoryWithTables[] | null>('/desktop/dining-tables/categories-with-tables', query, options);

export const getTableList = (query: CategoryQuery, options?: CallOptions) =>
  silentGet<DiningTable[] | null>('/desktop/dining-tables/list', query, options);

export const getTableTree = (query: ContextQuery, options?: CallOptions) =>
  silentGet<CategoryWithTables[] | null>('/desktop/dining-tables/tree', query, options);

export const getTableStatistics = (query: DayQuery, options?: CallOptions) =>
  silentGet<TableStatistics | null>('/desktop/dining-tables/statistics', query, options);
