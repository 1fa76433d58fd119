// Mounts a desk dialog as the desk shows it: inside the widget set's zh-CN
// locale frame, in the document (the dialogs are laid over the page), with
// real transitions (the widget set's focus trap finds the dialog by them).
import { DOMWrapper, mount, type VueWrapper } from '@vue/test-utils';
import { dateZhCN, NConfigProvider, zhCN } from 'naive-ui';
import { defineComponent, h, nextTick, reactive, type Component } from 'vue';

export interface MountedDialog {
  /** The dialog component itself: its emitted events. */
  dialog: VueWrapper;
  /** Changes some of the dialog's inputs and waits for the update. */
  setProps(change: Record<string, unknown>): Promise<void>;
  /** The whole document, where the dialog and its popups are drawn. */
  page: DOMWrapper<Element>;
  /** A press and release of the mouse on the dimmed background. */
  clickBackground(): Promise<void>;
  unmount(): void;
}

export function mountDialog(component: Component, initial: Record<string, unknown>): MountedDialog {
  const props = reactive({ ...initial });
  const frame = defineComponent({
    render: () => h(NConfigProvider, { locale: zhCN, dateLocale: dateZhCN }, () => h(component, props)),
  });
  const wrapper = mount(frame, { attachTo: document.body, global: { stubs: { transition: false } } });
  return {
    dialog: wrapper.findComponent(component) as VueWrapper,
    async setProps(change) {
      Object.assign(props, change);
      await nextTick();
    },
    page: new DOMWrapper(document.body),
    async clickBackground() {
      const mask = new DOMWrapper(document.body).find('.n-modal-mask');
      await mask.trigger('mousedown');
      await mask.trigger('mouseup');
    },
    unmount: () => wrapper.unmount(),
  };
}
