import { describe, expect, it } from 'vitest';
import { parseLateSettings } from './late-settings';

describe('stored late-guest settings', () => {
  it.each([
    ['nothing stored', null, { graceMinutes: 15, notify: true }],
    ['both stored', '{"graceMinutes":20,"notify":false}', { graceMinutes: 20, notify: false }],
    ['not JSON', '{grace', { graceMinutes: 15, notify: true }],
    ['a grace time out of bounds keeps the notice setting', '{"graceMinutes":0,"notify":false}', { graceMinutes: 15, notify: false }],
    ['a grace time that is not whole', '{"graceMinutes":7.5}', { graceMinutes: 15, notify: true }],
    ['a notice setting of the wrong type', '{"graceMinutes":30,"notify":"yes"}', { graceMinutes: 30, notify: true }],
    ['JSON that is no record', '[1]', { graceMinutes: 15, notify: true }],
  ])('%s', (_case, text, expected) => {
    expect(parseLateSettings(text)).toEqual(expected);
  });
});
