import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import CaptchaBox from './CaptchaBox.vue';

describe('CaptchaBox', () => {
  it.each([
    ['a picture', { image: 'data:image/png;base64,AAAA', loading: false }, 'img.captcha-img', ''],
    ['a picture while a new one loads', { image: 'data:image/png;base64,AAAA', loading: true }, 'img.captcha-img', ''],
    ['the loading box', { image: '', loading: true }, '.captcha-loading', '加载中'],
    ['the retry box', { image: '', loading: false }, '.captcha-loading', '点击重试'],
  ])('shows %s, and a click asks for a new captcha', async (_name, props, selector, text) => {
    const box = mount(CaptchaBox, { props });
    const shown = box.find(selector);
    expect(shown.exists()).toBe(true);
    expect(shown.text()).toBe(text);
    expect(shown.attributes('title')).toBe('点击刷新');
    await shown.trigger('click');
    expect(box.emitted('refresh')).toHaveLength(1);
  });
});
