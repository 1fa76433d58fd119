import type { Id } from './types';

/** An id the service gave: not missing and not empty text (0 counts). */
export const hasId = (id: Id | null | undefined): id is Id => id !== null && id !== undefined && id !== '';
