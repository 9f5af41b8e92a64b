/* The PHY's management registers as IEEE 802.3 clause 22 defines them for
 * every PHY: a standard, not this chip's, read through the MAC's management
 * register (RB_ETH_PHY_REG, ZM740SFR.h). MII_ names a register's number; a
 * bit's position is MII_<register>_<name>_BIT and its mask MII_<register>_<name>. */
#ifndef MII_H
#define MII_H

#define MII_BMCR 0 /* basic mode control */
#define MII_BMSR 1 /* basic mode status */

/* MII_BMCR */
#define MII_BMCR_FULL_DUPLEX_BIT 8 /* duplex mode: 1 full */
#define MII_BMCR_SPEED_100_BIT   13 /* speed selection (its low bit): 1 100 Mbit/s, 0 10 */
#define MII_BMCR_FULL_DUPLEX     (1U << MII_BMCR_FULL_DUPLEX_BIT)
#define MII_BMCR_SPEED_100       (1U << MII_BMCR_SPEED_100_BIT)

/* MII_BMSR: the link and the abilities a PHY reports */
#define MII_BMSR_EXTENDED_BIT     0 /* extended registers present */
#define MII_BMSR_LINK_BIT         2 /* link up */
#define MII_BMSR_ANEG_ABILITY_BIT 3 /* able to auto-negotiate */
#define MII_BMSR_10_HALF_BIT      11 /* 10BASE-T half duplex */
#define MII_BMSR_10_FULL_BIT      12 /* 10BASE-T full duplex */
#define MII_BMSR_100TX_HALF_BIT   13 /* 100BASE-TX half duplex */
#define MII_BMSR_100TX_FULL_BIT   14 /* 100BASE-TX full duplex */
#define MII_BMSR_EXTENDED         (1U << MII_BMSR_EXTENDED_BIT)
#define MII_BMSR_LINK             (1U << MII_BMSR_LINK_BIT)
#define MII_BMSR_ANEG_ABILITY     (1U << MII_BMSR_ANEG_ABILITY_BIT)
#define MII_BMSR_10_HALF          (1U << MII_BMSR_10_HALF_BIT)
#define MII_BMSR_10_FULL          (1U << MII_BMSR_10_FULL_BIT)
#define MII_BMSR_100TX_HALF       (1U << MII_BMSR_100TX_HALF_BIT)
#define MII_BMSR_100TX_FULL       (1U << MII_BMSR_100TX_FULL_BIT)

#endif
