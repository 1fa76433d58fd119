// The reservation status table, shared by every component that shows a state.
import type { TableStatus } from './types';

export interface StatusEntry {
  status: TableStatus;
  statusText: string;
}

export const ReservationStatus: Readonly<Record<1 | 2 | 3, StatusEntry>> = {
  1: { status: 'booked', statusText: '已预订' },
  2: { status: 'seated', statusText: '已到店' },
  3: { status: 'completed', statusText: '已完成' },
};

export const FREE_STATUS: StatusEntry = { status: 'free', statusText: '可预订' };

/** The entry of a known code (1 to 3), or undefined. */
export function knownStatus(code: unknown): StatusEntry | undefined {
  return code === 1 || code === 2 || code === 3 ? ReservationStatus[code] : undefined;
}
