// Switching the current restaurant from the header: confirm, ask the service,
// take its answer into the session. One switch at a time.
import { dialog, toast } from '../../core/feedback';
import { useUserStore } from '../../core/user-store';
import { setDefaultRestaurant } from '../../desk/desk-api';
import { hasId } from '../../core/ids';
import type { Restaurant } from '../../desk/types';

/** `onSwitched` runs after the session holds the new restaurant (the desk empties its category filter). */
export function createRestaurantSwitch(onSwitched: () => void) {
  const user = useUserStore();
  let running = false;

  async function run(id: number, name: string): Promise<void> {
    running = true;
    try {
      const answer = await setDefaultRestaurant(id);
      const list: Restaurant[] = Array.isArray(answer?.list) && answer.list.length > 0 ? answer.list : user.restaurants;
      user.setRestaurants(list, hasId(answer?.defaultRestaurantId) ? answer.defaultRestaurantId : id);
      onSwitched();
      toast.success(`已切换到「${name}」`);
    } catch {
      // the client has shown why; the current restaurant stays
    } finally {
      running = false;
    }
  }

  function switchRestaurant(restaurantId: unknown): void {
    const id = Number(restaurantId);
    if (!id) return; // 0 or not a number
    if (user.restaurant && Number(user.restaurant.id) === id) return;
    const restaurant = user.restaurants.find((r) => Number(r.id) === id);
    if (!restaurant) return;
    const name = restaurant.name ?? '';
    dialog.warning({
      title: '切换门店',
      content: `确定切换到「${name}」门店吗？`,
      confirmText: '切换',
      dismissText: '取消',
      // false keeps the confirmation open while another switch runs
      onConfirm: () => (running ? false : run(id, name)),
    });
  }

  return { switchRestaurant };
}
